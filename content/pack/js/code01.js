// rings: circles breathing with the bass
var cx = x_res / 2;
var cy = y_res / 2;
for (var i = 1; i < 16; i++) {
  col(i % 2);
  circle(cx, cy, i * 18 + 10 * Math.sin(time * 2 + i) + fft[2] * 0.1, 0);
}
col(1);
circle(cx, cy, 12 + fft[0] * 0.05, 1);
