// The particles' step: each of the grid's particles drifts through the curl field, is tinted
// by the Voronoi cell below it and is born again at the end of its life. The buffers start
// with undefined contents, so the window's first moments (and anything unreadable) set every
// particle up from its index alone. A dispatch may step a run of rows only: FirstRow is the
// run's first row (0 for the whole grid).
#version 430
layout(local_size_x = 16, local_size_y = 16, local_size_z = 1) in;

layout(std430, binding = 4) buffer Positions { vec4 position[]; };  // xyz, life left (s)
layout(std430, binding = 5) buffer Velocities { vec4 velocity[]; }; // xyz, marker
layout(std430, binding = 6) buffer Colours { vec4 colour[]; };

layout(rgba32f, binding = 0) writeonly uniform image2D PositionImage;
layout(rgba32f, binding = 1) writeonly uniform image2D StateImage;
layout(rgba32f, binding = 2) writeonly uniform image2D ColourImage;

uniform float ttime;
uniform float DeltaT;
uniform float Invocation;
uniform sampler3D CurlTexture;
uniform sampler2D VoronoiTexture;
uniform float _Bounce;
uniform float PosY;
uniform uint FirstRow;

const float MARKER = 7.25;

float hash(uint n) {
    n = (n << 13u) ^ n;
    n = n * (n * n * 15731u + 789221u) + 1376312589u;
    return float(n & 0x7fffffffu) / float(0x7fffffff);
}

vec3 birth(uint i, float salt) {
    uint s = i * 3u + uint(salt * 17.0);
    float a = hash(s) * 6.2831853;
    float r = 0.2 + 1.4 * sqrt(hash(s + 1u));
    float h = (hash(s + 2u) - 0.5) * 0.4 + PosY;
    return vec3(r * cos(a), h, r * sin(a));
}

void main() {
    uvec2 id = gl_GlobalInvocationID.xy + uvec2(0u, FirstRow);
    uint width = uint(Invocation);
    uint i = id.y * width + id.x;
    vec4 p = position[i];
    vec4 v = velocity[i];
    float dt = clamp(DeltaT, 0.0, 0.1);
    bool unset = v.w != MARKER || any(isnan(p)) || any(isinf(p)) || any(isnan(v.xyz)) || any(isinf(v.xyz));
    if (ttime < 0.25 || unset) {
        p = vec4(birth(i, 0.0), 2.0 + 6.0 * hash(i * 7u + 5u));
        v = vec4(0.0, 0.0, 0.0, MARKER);
        dt = 0.0;  // born where they stand, whatever time the frame before the window took
    }
    vec3 field = texture(CurlTexture, p.xyz * vec3(0.25, 0.125, 0.25) + 0.5).xyz;
    v.xyz = mix(v.xyz, field * 1.5 + vec3(0.0, 0.05, 0.0), 0.2);
    p.xyz += v.xyz * dt;
    p.w -= dt;
    if (p.w <= 0.0 || dot(p.xyz, p.xyz) > 16.0) {
        p = vec4(birth(i, ttime), 4.0 + 4.0 * hash(i + uint(ttime * 10.0)));
        v.xyz = vec3(0.0);
    }
    if (_Bounce > 0.0 && p.y < PosY) v.y = abs(v.y) * _Bounce;
    float cell = texture(VoronoiTexture, p.xz * 0.25 + 0.5).r;
    vec3 tint = 0.55 + 0.45 * cos(6.2831 * (cell * 3.0 + vec3(0.0, 0.33, 0.67)));
    float fade = clamp(p.w, 0.0, 1.0);
    vec4 c = vec4(tint * (0.5 + 0.5 * fade), 1.0);
    position[i] = p;
    velocity[i] = v;
    colour[i] = c;
    imageStore(PositionImage, ivec2(id), vec4(p.xyz, 1.0));
    imageStore(StateImage, ivec2(id), v);
    imageStore(ColourImage, ivec2(id), c);
}
