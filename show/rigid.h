// A solid piece of an articulated figure: an OBJ model drawn as lit triangles under its own
// transform. Drawing needs the GL context's thread.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "show/movable.h"
#include "show/objloader.h"

class light;

class rigid : public movable {
public:
    // Throws fileNotFound when the model cannot be opened (a missing material file is logged).
    explicit rigid(std::string path);
    void draw() override { rigid_draw(); }
    void calcBounds() override { rigid_calc_bounds(); }

    void rigid_draw();
    void rigid_calc_bounds();
    // Sets every light anew for each face, attenuated at the face's first corner.
    void rigid_draw_lit(std::vector<light*> lights);
    void rigid_draw_triangles();

    std::unique_ptr<objloader> model;
    std::vector<vector3> vertices;
    std::vector<vector3> normals;
    std::vector<objMaterial*> materials;  // owned by the model

private:
    void emit_material(const objMaterial& material) const;
    void emit_face(const objFace& face) const;
};
