// Functions see their callers' locals (dynamic scope); arguments arrive as copies unless
// they hold members.
function inner() { return secret; }
function outer() { var secret = "from outer"; return inner(); }
var r = outer();
r.dump();
function counter() { count = count + 1; return count; }
var count = 10;
counter(); counter();
count.dump();
function fact(n) { if (n < 2) return 1; return n * fact(n - 1); }
var f = fact(12);
f.dump();
function depth(n) { if (n == 0) return 0; return 1 + depth(n - 1); }
var d = depth(190);
d.dump();
function bump(v) { v = v + 1; return v; }
var k = 1;
var k2 = bump(k);
var both = [k, k2];
both.dump();
function setm(obj) { obj.m = 2; }
var o = {m: 1};
setm(o);
o.dump();
function Point(x, y) { this.x = x; this.y = y; }
var p = new Point(3, 4);
p.dump();
var proto = {greet: "hi"};
var child = new proto;
var g = child.greet;
g.dump();
var lit = function(a) { return a * 3; };
var l = lit(5);
l.dump();
