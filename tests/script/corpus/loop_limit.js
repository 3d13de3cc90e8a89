var i = 0;
while (i < 8192) i++;
