// The show's GL test bed: one hidden 1280x720 GL window on the offscreen driver, published as
// the engine's, and one show scene started in a scratch folder that holds the shipped shaders
// and data files of the run folder (linked, so the scrambled copies land in the scratch folder).
#pragma once
#include <string>

#include "platform/gl_context.h"
#include "show/scene/scene.h"

// The folder the scene reads "shaders/" from (the working directory while tests run).
const std::string& show_test_folder();
// A scratch folder with links to the shipped shaders and data files; made once.
void show_enter_test_folder();
// The GL window, made once and kept for the test program.
GlWindow& show_test_window();
// The scene, started once; what its setup printed on standard output.
Part_ParticleShadowForest& show_test_scene();
const std::string& show_setup_output();
// One render at `show_time` seconds with engine time `engine_time`.
void show_render(Part_ParticleShadowForest& scene, float show_time, float engine_time, float slider1 = 0,
                 float slider2 = 0);
// Writes the scene's last read-back as a TGA (for looking at it while developing tests).
void show_save_tga(const Part_ParticleShadowForest& scene, const std::string& path);
