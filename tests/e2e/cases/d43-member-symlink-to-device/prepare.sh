ln -s /dev/zero team/zz.txt
