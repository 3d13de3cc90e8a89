// The per-thread generator: after srand(1) the draws are 41, 18467, 6334.
srand(1);
var a = [rand(32768), rand(32768), rand(32768)];
a.dump();
srand(1);
var b = [rand(10), rand(10), rand(0), rand(-10)];
b.dump();
srand(1);
var c = [Math.randInt(5, 5), Math.randInt(1, 0), Math.randInt(10, 8), Math.rand(), randf()];
c.dump();
