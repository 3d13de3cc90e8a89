// The demo show. Every cue names a state script in the state folder ("state_dir");
// timelineXF(time, file, crossfade ms, crossfade type 0-7, parameter) crossfades into it,
// timeline(time, file) cuts to it, cmd(time, "word,arguments") runs one command line.
// No source is loaded yet, so the pictures come from the colour stage (its key turns the
// black mix into a colour) and the output overlays.
//
// 0-30 s: the command layer's own cues.
timeline(0, "start.crs");        // black
timeline(4000, "red.crs");       // the key turns black into red
timeline(8000, "fade.crs");      // a fade overlay dims the red to black and back
timelineXF(14000, "blue.crs", 1000, 0, 0);  // crossfade ("cross") into blue
timeline(18000, "flash.crs");    // a flash overlay lifts the blue to white and back
timeline(24000, "black.crs");    // the key off: black again
cmd(26000, "log,timeline demo: own cues done");

// One window of 30 s per later feature, in this order:
//  30- 60 s  posteffects module
//  60- 90 s  posteffect effects I
//  90-120 s  posteffect effects II
// 120-150 s  show scenes
// 150-180 s  picture sources I
// 180-210 s  picture sources II
// 210-240 s  model viewer

// 150-180 s: picture sources I, one cue each.
timeline(150000, "src1_noise.crs");
timeline(154000, "src1_picliner.crs");
timeline(158000, "src1_picblock.crs");
timeline(162000, "src1_picmaze.crs");
timeline(166000, "src1_picwave.crs");
timeline(170000, "src1_picplasma.crs");

// The end: headless runs stop here on their own.
timeline(250000, "end.crs");
