// Arithmetic, comparisons and concatenation, and the truth of values.
var ints = [7 / 2, -7 / 2, 7 % (-2), -7 % 2, 5 / 0, 5 % 0, 2147483647 + 1, 3 * 4 - 1, 6 & 3, 6 | 3, 6 ^ 3];
ints.dump();
var mixed = [1 + 2.5, 1.0 / 0, 7 / 2.0, null + 1, undefined + 1, 1 + "a", "a" + 1, 1.5 + "x", "x" + null, undefined + "x"];
mixed.dump();
var compare = [1.0 == "1", 1 == "1", 10 < "9", "ab" < "abc", "B" < "a", 1 === 1, 1 === 1.0, "1" === 1, null == undefined, 2 != 2.5];
compare.dump();
// Strings and objects are false; && and || answer 0 or 1 unless they cut short.
var s = "text";
var o = {};
var truth = [s || 5, 0 || s, 2 && 3, 0 && 3, !s, !o, 7 || 0];
truth.dump();
var t = 0;
if (s) t = 1; else t = 2;
t.dump();
var shifts = [1 << 4, -16 >> 2, -16 >>> 28, 1 << 2 << 1];
shifts.dump();
