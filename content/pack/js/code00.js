// lines: a fan of lines around the mouse
var n = 48;
var r = y_res * 0.45;
for (var i = 0; i < n; i++) {
  var a = time * 0.7 + i * 2 * PI / n;
  color(128 + 127 * Math.sin(a), 128 + 127 * Math.cos(a * 1.3), 255 * slider1);
  line(mouse_x, mouse_y, mouse_x + Math.cos(a) * r, mouse_y + Math.sin(a) * r);
}
