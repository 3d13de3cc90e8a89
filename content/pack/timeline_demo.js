// Direction: each window's GPU scene (orvek "fx,N") is its subject from the first frame to the
// interlude. Companions join as accents: a key, alpha or lumakey transition, a fader at a partial
// level, a band of a stripe transition, a tint; none covers the scene at full level for more than
// a moment. Each window tints its companions its own way, so no companion looks the same in more
// than three windows. Flashes hit white for a fifth of a second and fall within two beats; fades
// dim to half. The interlude that closes a window plays an effect for a few seconds, often over
// the scene itself, and the next scene crossfades out of it. The particle window (330-360 s)
// keeps its companions faint, so the particles lead.
//
// The show: seventeen scenes of 30 s and, between them, cues on the bars of the music (123 bpm).
// Every cue names a state script in the state folder ("state_dir");
// timelineXF(time, file, crossfade ms, crossfade type 0-7, parameter) crossfades into it,
// timeline(time, file) cuts to it.

// Bar k starts at k x 240000 / 123 ms, in whole milliseconds (integer division rounds down).
function bar(k) { return (k * 240000) / 123; }
// The first bar that starts at or after `t` ms.
function first_bar(t) { return ((t * 123) + 239999) / 240000; }

// Scene n at n x 30 s: orvek in the lower slot with "fx,n", a companion in the upper one.
var scenes = ["scene00_noise.crs", "scene01_picliner.crs", "scene02_picblur.crs", "scene03_picblock.crs",
              "scene04_picmaze.crs", "scene05_picwave.crs", "scene06_picplasma.crs", "scene07_genetron.crs",
              "scene08_mk3d.crs", "scene09_mtadist.crs", "scene10_mkschm.crs", "scene11_alfapic.crs",
              "scene12_render.crs", "scene13_source.crs", "scene14_mk3d.crs", "scene15_picblur.crs",
              "scene16_noise.crs"];

// The cues of each scene's window, one every second bar from the window's third bar on: a
// companion through fader 2, fader 1's transition, posteffects, an overlay, a companion through
// fader 3, and a picture source alone with its effects until the next scene.
var bars = [
  ["bar002_right_picplasma.crs", "bar004_fader_stripe.crs", "pe_gray.crs", "bar008_flash.crs",
   "bar010_master_picwave.crs", "pe1_gray.crs"],
  ["bar018_right_picwave.crs", "bar020_fader_fatstripe.crs", "bar022_master_hue.crs", "bar024_fade.crs",
   "bar026_master_picmaze.crs", "pe1_threshold.crs"],
  ["bar033_right_picmaze.crs", "bar035_fader_shift1.crs", "pe_levels.crs", "bar039_pic.crs",
   "bar041_master_picplasma.crs", "pe2_fil_mosaic.crs"],
  ["bar049_right_noise.crs", "bar051_fader_lumashade.crs", "bar053_up_nega.crs", "bar055_flash.crs",
   "bar057_master_genetron.crs", "pe1_crt.crs"],
  ["bar064_right_picliner.crs", "bar066_fader_map.crs", "bar068_master_mirror.crs", "bar070_fade.crs",
   "bar072_master_mtadist.crs", "pe2_fil_blur.crs"],
  ["bar079_right_mtadist.crs", "bar081_fader_1vstripe.crs", "pe_combo.crs", "bar085_pic.crs",
   "bar087_master_picliner.crs", "pe2_rotate.crs"],
  ["bar095_right_genetron.crs", "bar097_fader_mapalfa.crs", "bar099_right_posterize.crs", "bar101_flash.crs",
   "bar103_master_picblock.crs", "pe2_fil_font.crs"],
  ["bar110_right_alfapic.crs", "bar112_fader_shift2.crs", "bar114_master_kaleido.crs", "bar116_fade.crs",
   "bar118_master_picwave.crs", "pe2_histo_anaglyph.crs"],
  ["bar125_right_picplasma.crs", "bar127_fader_movebox.crs", "bar129_down_rgb_split.crs", "bar131_pic.crs",
   "bar133_master_picmaze.crs", "pe2_pixel_sort.crs"],
  ["bar141_right_mkschm.crs", "bar143_fader_hstripes.crs", "bar145_master_mosaic.crs", "bar147_flash.crs",
   "bar149_master_picplasma.crs", "pe1_feedback.crs"],
  ["bar156_right_picwave.crs", "bar158_fader_mapalfarot.crs", "bar160_up_emboss.crs", "bar162_fade.crs",
   "bar164_master_picliner.crs", "pe1_merge.crs"],
  ["bar172_right_picmaze.crs", "bar174_fader_lumacut.crs", "bar176_master_twirl.crs", "bar178_pic.crs",
   "bar180_master_mtadist.crs", "pe1_gapper.crs"],
  ["bar187_right_picblock.crs", "bar189_fader_vstripes.crs", "bar191_down_hue.crs", "bar193_flash.crs",
   "bar195_master_picwave.crs", "pe1_grad_map.crs"],
  ["bar202_right_picliner.crs", "bar204_fader_1hstripe.crs", "bar206_master_crt.crs", "bar208_fade.crs",
   "bar210_master_picblock.crs", "pe1_snap.crs"],
  ["bar218_right_picplasma.crs", "bar220_fader_fatstripe.crs", "bar222_up_blur.crs", "bar224_pic.crs",
   "bar226_master_picmaze.crs", "pe1_overlay.crs"],
  ["bar233_right_mtadist.crs", "bar235_fader_lumashade.crs", "bar237_master_zoom.crs", "bar239_flash.crs",
   "bar241_master_picplasma.crs", "pe1_overlay_alfa.crs"],
  ["bar248_right_picwave.crs", "bar250_fader_shift1.crs", "bar252_master_gray.crs"]];

// The first scene cuts in; each later one crossfades with type n mod 8 for 3 s. The motion
// crossfade starts half its length before its cue; its second half brings the new scene in
// over the picture it recorded when it started.
timeline(0, scenes[0]);
for (var n = 1; n < 17; n++) timelineXF(n * 30000, scenes[n], 3000, n % 8, 0);

for (var w = 0; w < 17; w++) {
  var k = first_bar(w * 30000);
  var row = bars[w];
  for (var j = 0; j < row.length; j++) timeline(bar(k + (2 * (j + 1))), row[j]);
}

// The about screen over everything, then the end; headless runs stop here on their own.
timeline(bar(254), "quimbo.crs");
timeline(bar(262), "end.crs");
