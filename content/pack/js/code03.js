// triangle fan: twelve blades turning about the centre
move(x_res / 2, y_res / 2);
rot(time);
for (var i = 0; i < 12; i++) {
  var a = i * PI / 6;
  var b = a + PI / 14;
  color(255, 40 + i * 17, 255 - i * 20);
  var ca = Math.cos(a) * 300;
  var sa = Math.sin(a) * 300;
  triangleTo(0, 0, ca, sa, Math.cos(b) * 300, Math.sin(b) * 300, 1);
}
