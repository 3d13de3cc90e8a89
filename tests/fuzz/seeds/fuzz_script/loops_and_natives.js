var a = [];
for (var i = 0; i < 50; i++) { a[i] = i * 2; if (i % 7 == 0) a.remove(i); }
var s = a.join(";");
var p = s.split(";");
while (p.length > 3) { p.remove(p[0]); }
var o = {x: {y: [1, 2, {z: "w"}]}, f: function(q) { return q + 1; }};
o.self = o;
var t = JSON.stringify(o.x, 0);
var c = o.clone();
exec("var e = eval(\"o.f(2)\");");
var m = Math.randInt(1, 6) + Math.sqrt(Math.abs(-9)) + Integer.parseInt("0x10");
function C(v) { this.v = v; } var k = new C(3); var proto = {m: 1}; var n = new proto;
x = 1 << 3 >> 1 >>> 1; y = x ? "a" : "b"; z = !x; w = x++ + 1 - -1;
