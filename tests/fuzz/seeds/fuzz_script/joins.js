// Joins onto a variable's string in loops: in place, with +=, an error midway, a shared value.
var s = "a"; var t = "zz"; var w = 1;
for (var j = 0; j < 20; j++) {
  s = s + "ab" + (j % 10) + t + (j * 2 - 1) + "c";
  s += j; s += "-" + j;
  if (j == 18) w = "q";
  s = s + j + (w * 2);
}
var u = s; s = s + u + "x";
