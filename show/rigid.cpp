// Rigid body parts.
#include "show/rigid.h"

#include "platform/gl.h"

// Loads the model, then draws from its own copies of the vertices and normals, while the material
// pointers still lead into the model, which must outlive their use. Moving points in `vertices`
// changes what is drawn, but the bounds follow only when they are computed again.
rigid::rigid(std::string path) : model(std::make_unique<objloader>(std::move(path))) {
    vertices = model->vertices;
    normals = model->normals;
    for (const auto& material : model->materials) materials.push_back(material.get());
}

void rigid::rigid_calc_bounds() { movable_bounds_of(*this, vertices); }

// The model keeps only faces whose numbers name a vertex and a normal, so both are in range.
void rigid::emit_face(const objFace& face) const {
    for (int k = 0; k < 3; ++k) {
        // OBJ numbers count from 1, so number 1 reads element 0. The normal goes first because
        // glVertex takes the normal current at that moment.
        glNormal3fv(&normals[face.normal[k] - 1].x);
        glVertex3fv(&vertices[face.index[k] - 1].x);
    }
}

void rigid::emit_material(const objMaterial& material) const {
    glMaterialfv(GL_FRONT, GL_AMBIENT, material.ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, material.diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, material.specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, material.emission);
}

void rigid::rigid_draw() {
    glPushMatrix();
    // Drawn before the part's transform is multiplied in, unlike the local box below.
    if (showBounds) movable_draw_world_box();
    glMultMatrixf(transform.m);
    glEnable(GL_LIGHTING);
    glBegin(GL_TRIANGLES);
    for (const objMaterial* material : materials) {
        // glMaterial is allowed between glBegin and glEnd, so one batch serves all materials.
        emit_material(*material);
        for (const objFace& face : material->faces) emit_face(face);
    }
    glEnd();
    // With lighting on, glColor would not set the colour of the axis lines.
    glDisable(GL_LIGHTING);
    if (showBounds) {
        movable_draw_local_box();
        glBegin(GL_LINES);
        glColor3f(0.2f, 0.3f, 1.0f);
        glVertex3f(0.0f, 0.5f, 0.0f), glVertex3f(0.0f, -0.5f, 0.0f);
        glVertex3f(0.5f, 0.0f, 0.0f), glVertex3f(-0.5f, 0.0f, 0.0f);
        glVertex3f(0.0f, 0.0f, 0.5f), glVertex3f(0.0f, 0.0f, -0.5f);
        glEnd();
    }
    glPopMatrix();
}

void rigid::rigid_draw_lit(std::vector<light*> lights) {
    glPushMatrix();
    glEnable(GL_LIGHTING);
    for (const objMaterial* material : materials) {
        emit_material(*material);
        for (const objFace& face : material->faces) {
            matrix4 scaled = transform;
            scaled.mat4_scale_diagonal(6.5f, 7.5f, 6.5f);
            const vector3& first = vertices[face.index[0] - 1];
            const vector3 q = scaled.mat4_transform_point(first.x, first.y, first.z);
            // Light parameters cannot change inside glBegin and glEnd, so each face has its own
            // pair.
            for (light* l : lights) l->light_apply_at(q);
            glPushMatrix();
            glMultMatrixf(transform.m);
            glScalef(6.5f, 7.5f, 6.5f);
            glBegin(GL_TRIANGLES);
            emit_face(face);
            glEnd();
            glPopMatrix();
        }
    }
    glDisable(GL_LIGHTING);
    glPopMatrix();
}

// Applies neither `transform` nor lighting: the caller sets both beforehand.
void rigid::rigid_draw_triangles() {
    glBegin(GL_TRIANGLES);
    for (const objMaterial* material : materials) {
        emit_material(*material);
        for (const objFace& face : material->faces) emit_face(face);
    }
    glEnd();
}
