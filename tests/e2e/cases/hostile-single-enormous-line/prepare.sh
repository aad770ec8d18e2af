# The whole hierarchy on one line of about 600 KB: 20,000 alternatives in a chain.
n=20000
{
  printf 'name:{Long};base:{2};levels:{G,A};structure:{G:{g},A:{'
  seq -f 'a%g' 1 $n | paste -sd, | tr -d '\n'
  printf '}};children:{1.1:{'
  seq -f '2.%g' 1 $n | paste -sd, | tr -d '\n'
  printf '}};weight:{1.1:1};preferences:{1.1:{'
  seq 1 $((n - 1)) | awk '{ printf "%s(2.%d,2.%d):0.001", (NR > 1 ? "," : ""), $1, $1 + 1 }'
  printf '}};aggregation:{sum};htype:{top-down};'
} > h.txt
