// Every Math native; floor rounds to nearest, atanh is the arctangent, sqrt is single precision.
var r = [Math.round(2.5), Math.round(-2.5), Math.round(-0.4), Math.round(0.49999999999999994), Math.round(5),
         Math.round(3000000000.0), Math.floor(2.7), Math.floor(-2.5), Math.int(-2.7), int(-2.7), Math.int(1e10),
         Math.int("s")];
r.dump();
var m = [Math.abs(-3), Math.abs(-3.5), Math.abs("s"), Math.abs(-2147483647 - 1), Math.min(2, 3), Math.min(2, 3.5),
         Math.max("s", -1), Math.max(2, 3), Math.range(5, 0, 3), Math.range(-1, 0, 3), Math.range(2.5, 0, 3),
         Math.range(2, 0.5, 3), Math.range(5, 10, 0), Math.range(5, 3, 0), Math.sign(-7), Math.sign(0.0),
         Math.sign(2.5), Math.sign("s")];
m.dump();
var t = [Math.PI(), Math.E(), Math.toDegrees(Math.PI()), Math.toRadians(180), Math.sin(0), sin(1), Math.cos(0), cos(1),
         Math.asin(1), Math.acos(1), Math.tan(1), Math.atan(1), Math.sinh(1), Math.cosh(1), Math.tanh(1),
         Math.asinh(1), Math.acosh(2), Math.atanh(0.5), Math.log(Math.E()), Math.log10(1000), Math.exp(1),
         Math.pow(2, 10), Math.sqr(1.5), Math.sqrt(16), Math.sqrt(2), Math.sqrt(-1), Math.log(0), Math.sqrt(1e40),
         Math.sin("s")];
t.dump();
// Without a call Math.PI is the function itself.
var pi = Math.PI;
var kind = JSON.stringify(pi, 0);
kind.dump();
// Differences from the expected values, scaled up to show in six decimals: all 0.
var exact = [(Math.sqrt(2) - 1.4142135381698608) * 1e16, (Math.asinh(1) - 0.8813735842704773) * 1e16,
             (Math.acosh(2) - 1.316957950592041) * 1e16, (Math.atanh(0.5) - 0.4636476090008061) * 1e16,
             (Math.toRadians(180) - 3.141592653589793) * 1e16, Math.toDegrees(Math.PI()) - 180];
exact.dump();
