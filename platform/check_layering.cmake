# Fails when a source includes a header of a room above its own. The rooms,
# lowest first; a room may include itself and any room before it:
#   platform <- profile <- convert <- app/progress <- app/report
#   <- app/backup <- app/dialog <- app/batch <- app/run <- gui
# Also fails on a source placed in app/ itself rather than in one of its
# rooms, and on profile/ini_cache.h included outside profile/. Run with
# -DSOURCE_DIR=<repository root>.
set(rooms platform profile convert app/progress app/report app/backup
          app/dialog app/batch app/run gui)
set(failures "")
list(LENGTH rooms count)
math(EXPR last "${count} - 1")
math(EXPR checked "${count} - 2")
foreach(index RANGE ${checked})
  list(GET rooms ${index} room)
  math(EXPR above_start "${index} + 1")
  set(above "")
  foreach(upper RANGE ${above_start} ${last})
    list(GET rooms ${upper} name)
    list(APPEND above ${name})
  endforeach()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line ${includes})
      foreach(name ${above})
        if(line MATCHES "\"${name}/")
          string(APPEND failures "${source}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
# The INI engine's cache is the engine's own: the rest reaches documents
# through profile/profile_cache.h.
foreach(room convert app gui fuzz bench)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${room}/*.h" "${SOURCE_DIR}/${room}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"profile/ini_cache.h\"")
    foreach(line ${includes})
      string(APPEND failures "${source}: ${line} (the engine's own)\n")
    endforeach()
  endforeach()
endforeach()
file(GLOB loose "${SOURCE_DIR}/app/*.h" "${SOURCE_DIR}/app/*.cpp")
foreach(source ${loose})
  string(APPEND failures "${source}: not in a room of app/\n")
endforeach()
if(failures)
  message(FATAL_ERROR "includes that point up the rooms:\n${failures}")
endif()
