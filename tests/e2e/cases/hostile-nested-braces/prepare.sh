# A name nested in 100,000 pairs of braces, then a small valid hierarchy.
{
  printf 'name:'
  head -c 100000 /dev/zero | tr '\0' '{'
  printf 'X'
  head -c 100000 /dev/zero | tr '\0' '}'
  printf ';\nbase:{2};levels:{G,A};structure:{G:{g},A:{a,b}};children:{1.1:{2.1,2.2}};weight:{1.1:1};\n'
  printf 'preferences:{1.1:{(2.1,2.2):1}};aggregation:{sum};htype:{top-down};\n'
} > h.txt
