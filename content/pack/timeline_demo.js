// The demo show. Every cue names a state script in the state folder ("state_dir");
// timelineXF(time, file, crossfade ms, crossfade type 0-7, parameter) crossfades into it,
// timeline(time, file) cuts to it, cmd(time, "word,arguments") runs one command line.
//
// 0-30 s: no source in the slots: the colour stage (its key turns the black mix into a
// colour) and the output overlays.
timeline(0, "start.crs");        // black
timeline(4000, "red.crs");       // the key turns black into red
timeline(8000, "fade.crs");      // a fade overlay dims the red to black and back
timelineXF(14000, "blue.crs", 1000, 0, 0);  // crossfade ("cross") into blue
timeline(18000, "flash.crs");    // a flash overlay lifts the blue to white and back
timeline(24000, "black.crs");    // the key off: black again
cmd(26000, "log,timeline demo: own cues done");

// Then one window of 30 s per feature:
//  30- 60 s  posteffects module
//  60- 90 s  posteffect effects I
//  90-120 s  posteffect effects II
// 120-150 s  show scenes
// 150-180 s  picture sources I
// 180-210 s  picture sources II
// 210-240 s  model viewer

// 30-60 s: the posteffects module on the black slots (its rows keep black black).
timeline(30000, "pe_gray.crs");
timeline(34000, "pe_keys.crs");
timeline(38000, "pe_levels.crs");
timeline(42000, "pe_combo.crs");
timeline(50000, "pe_end.crs");

// 60-74 s: posteffect effects I, the memory and blend rows, on picture sources in the lower slot.
timeline(60000, "pe1_feedback.crs");      // an echo of the frames before
timeline(62000, "pe1_merge.crs");         // the kept frame exchanged and added
timeline(64000, "pe1_gapper.crs");        // the picture in steps of 10 frames
timeline(66000, "pe1_grad_map.crs");      // a gradient along a fader map
timeline(68000, "pe1_snap.crs");          // the picture snapped into a fader map, then frozen
timeline(70000, "pe1_overlay.crs");       // a listed picture alone
timeline(72000, "pe1_overlay_alfa.crs");  // a listed sprite with its alpha

// 75-90 s: posteffect effects I, the colour rows, on picture sources in the lower slot.
timeline(75000, "pe1_gray.crs");        // grey, with saturation, levels, posterize, gamma
timeline(77000, "pe1_threshold.crs");   // raster, negative, strobe, then black and white
timeline(79000, "pe1_dither.crs");      // dither in two colours, modulo, hue
timeline(81000, "pe1_difference.crs");  // difference, contour lines
timeline(83000, "pe1_copper.crs");      // copper bands, RGB split
timeline(85000, "pe1_rgb_split.crs");   // rotating RGB split, random 8x8 raster
timeline(87000, "pe1_crt.crs");         // CRT mask by rows

// 90-100 s: posteffect effects II, the geometry rows on picture sources in the lower slot.
timeline(90000, "pe2_lens.crs");     // lens, flip, mirror
timeline(92000, "pe2_twirl.crs");    // twirl, zoom2x, mirror smooth
timeline(94000, "pe2_zoom.crs");     // zoom, offset, shift
timeline(96000, "pe2_sphere.crs");   // 3D sphere, vertical 3D, stretch
timeline(98000, "pe2_rotate.crs");   // rotate 90 by its keys

// 100-110 s: posteffect effects II, the filter rows on picture sources in the lower slot.
timeline(100000, "pe2_fil_mosaic.crs");  // squares of 16 and cells of 8
timeline(102000, "pe2_fil_blur.crs");    // smoothed cells, blur, box blur both ways
timeline(104000, "pe2_fil_emboss.crs");  // emboss, emboss blur, luma pixel, pixel interpolation
timeline(106000, "pe2_fil_vector.crs");  // triangles, luma blur
timeline(108000, "pe2_fil_font.crs");    // characters per colour channel

// 110-120 s: posteffect effects II, shape rows, on picture sources in the lower slot.
timeline(110000, "pe2_plane_tile.crs");
timeline(112000, "pe2_kaleido_sharpen.crs");
timeline(114000, "pe2_histo_anaglyph.crs");
timeline(116000, "pe2_median_swap.crs");
timeline(118000, "pe2_pixel_sort.crs");
cmd(119500, "posteffect,down,init");  // the show scenes start without effects

// 120-150 s: the show's GPU scenes through its source in the lower slot.
timeline(120000, "show_orvek_fx1.crs");   // interference rings
timeline(130000, "show_orvek_fx4.crs");
timeline(140000, "show_orvek_fx12.crs");
timeline(148000, "show_off.crs");         // the lower slot empty again

// 210-240 s: the model viewer in the lower slot, a state every 3 s.
timeline(210000, "m3d_texture.crs");
timeline(213000, "m3d_flat.crs");
timeline(216000, "m3d_outline.crs");
timeline(219000, "m3d_dots.crs");
timeline(222000, "m3d_merge.crs");
timeline(225000, "m3d_morph.crs");
timeline(228000, "m3d_sequence.crs");
timeline(231000, "m3d_distort.crs");
timeline(234000, "m3d_live.crs");
timeline(240000, "show_off.crs");

// 150-180 s: picture sources I, one cue each.
timeline(150000, "src1_noise.crs");
timeline(154000, "src1_picliner.crs");
timeline(158000, "src1_picblock.crs");
timeline(162000, "src1_picmaze.crs");
timeline(166000, "src1_picwave.crs");
timeline(170000, "src1_picplasma.crs");
timeline(174000, "src1_picblur.crs");

// 195-210 s: picture sources II (mtadist and mk-schm, the ones the show enables), a cue every 3 s.
timeline(195000, "src2_mtadist.crs");
timeline(198000, "src2_mkschm_scroll.crs");
timeline(201000, "src2_mkschm_window.crs");
timeline(204000, "src2_mkschm_zoom.crs");
timeline(207000, "src2_mkschm_tiles.crs");

// 180-195 s: picture sources II, one cue each (render twice, one for each store point).
timeline(180000, "src2_genetron.crs");
timeline(183000, "src2_alfapic.crs");
timeline(186000, "src2_source.crs");
timeline(189000, "src2_render.crs");
timeline(192000, "src2_render_output.crs");
timeline(194500, "src2_off.crs");

// The end: headless runs stop here on their own.
timeline(250000, "end.crs");
