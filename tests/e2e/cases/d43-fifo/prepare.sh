mkfifo h.txt
