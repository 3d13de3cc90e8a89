// spectrum bars: 64 of the 128 values rising from the bottom
var w = x_res / 64;
for (var i = 0; i < 64; i++) {
  var h = fft[i * 2] * 0.5 + 4;
  if (h > y_res) h = y_res;
  color(40 + i * 3, 255 - i * 3, 120);
  square(i * w, y_res - h, w - 2, h);
}
