# Sourced by the lab scripts that run the tool over the planted infection.
# plant_lab: no link leads out of the lab (the walk covers all of C:), then the
# infection's files are planted. hold_lab_files: the two files in use are held
# (held-read.bin with read sharing, held-none.bin with none) by holders whose
# ids are left in $reader and $locker; false when they did not start.
lab="$LAB_PREFIX/drive_c/lab"

plant_lab() {
  find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
  wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Plant'
}

hold_lab_files() {
  rm -f "$lab"/held-*.ready
  wine 'C:\lab\bin\file_holder.exe' read 'C:\lab\e2e\held-read.bin' 'C:\lab\held-read.ready' &
  reader=$!
  wine 'C:\lab\bin\file_holder.exe' none 'C:\lab\e2e\held-none.bin' 'C:\lab\held-none.ready' &
  locker=$!
  # Wine may take from a second to a minute to start a program: wait for the holders' word.
  for _ in $(seq 1 3000); do
    [ -e "$lab/held-read.ready" ] && [ -e "$lab/held-none.ready" ] && return 0
    sleep 0.1
  done
  echo "the file holders did not start"
  kill "$reader" "$locker"
  return 1
}
