mkfifo team/zz.txt
