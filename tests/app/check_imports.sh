#!/usr/bin/env bash
# Fails when the executable imports from a library outside the allowed set, or
# imports an entry point named in the denied list (one name per line).
set -u
exe=$1 denied=$2
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
allowed="KERNEL32.DLL USER32.DLL GDI32.DLL ADVAPI32.DLL SHELL32.DLL COMCTL32.DLL VERSION.DLL MSVCRT.DLL"

dump=$("$objdump" -p "$exe") || exit 1
status=0
for dll in $(printf '%s\n' "$dump" | awk '/DLL Name:/ {print toupper($3)}'); do
  case " $allowed " in
    *" $dll "*) ;;
    *) echo "imports from a library outside the allowed set: $dll"; status=1 ;;
  esac
done
# Imported names: the rows of the import tables ("hint name").
names=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {in_table=1; next} in_table && NF==0 {in_table=0} in_table && $1 ~ /^[0-9a-f]+$/ && NF>=3 {print $3}')
if [ -z "$names" ]; then echo "no imported names found in $exe"; exit 1; fi
while read -r name; do
  case $name in ''|'#'*) continue ;; esac
  if printf '%s\n' "$names" | grep -qx "$name"; then
    echo "imports $name, which Windows 95 or NT 4.0 lacks"
    status=1
  fi
done < "$denied"
exit $status
