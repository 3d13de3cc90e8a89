// An error two calls deep: the text names each call, innermost first.
function g() {
  var x = 1 +;
}
function f() { g(); }
var before = 1;
f();
