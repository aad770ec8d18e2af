# One "preferences" statement of about 10 MB: 600,000 judgements on the same two pairs.
{
  printf 'name:{Big};base:{2};levels:{G,A};structure:{G:{g},A:{a,b,c}};children:{1.1:{2.1,2.2,2.3}};\n'
  printf 'weight:{1.1:1};preferences:{1.1:{'
  yes '(2.1,2.2):1,(2.3,2.2):-1,' | head -n 300000 | tr -d '\n'
  printf '(2.1,2.3):0}};aggregation:{average};htype:{top-down};\n'
} > h.txt
