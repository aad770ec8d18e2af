truncate -s 1T h.txt
