#!/bin/bash
# The program's OpenMP threads wait asleep (the runtime's spin count 0) when OMP_WAIT_POLICY
# is not set, and a policy set in the environment stands.
set -u
korvan=$1
spinCount() { env "$@" OMP_DISPLAY_ENV=verbose "$korvan" --version 2>&1 | grep -o "GOMP_SPINCOUNT = '[0-9]*'"; }
status=0
unset OMP_WAIT_POLICY GOMP_SPINCOUNT
if [[ "$(spinCount)" != "GOMP_SPINCOUNT = '0'" ]]; then
  echo "no policy set: expected GOMP_SPINCOUNT = '0', got '$(spinCount)'"
  status=1
fi
if [[ "$(spinCount OMP_WAIT_POLICY=active)" == "GOMP_SPINCOUNT = '0'" || -z "$(spinCount OMP_WAIT_POLICY=active)" ]]; then
  echo "OMP_WAIT_POLICY=active: the policy set was not kept ('$(spinCount OMP_WAIT_POLICY=active)')"
  status=1
fi
exit $status
