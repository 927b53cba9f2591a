# The studio's 20 background tracks, listed once in assets/json/tracks.json (id and mood, in the
# order the pickers show them): the studio's sound catalogue and the server's film timeline
# compile the table this makes from it, and the web pages get it from the server.
set(VIDORA_TRACKS_JSON ${PROJECT_SOURCE_DIR}/assets/json/tracks.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VIDORA_TRACKS_JSON})
file(READ ${VIDORA_TRACKS_JSON} tracks_json)
string(JSON track_count LENGTH "${tracks_json}")
set(track_rows "")
math(EXPR last "${track_count} - 1")
foreach(i RANGE ${last})
  string(JSON track_id GET "${tracks_json}" ${i} id)
  string(JSON track_group GET "${tracks_json}" ${i} group)
  if(NOT track_id MATCHES "^[0-9]+$" OR NOT track_group MATCHES "^[a-z]+$")
    message(FATAL_ERROR "assets/json/tracks.json: track ${i} needs a number id and a lower-case group")
  endif()
  string(APPEND track_rows "    {${track_id}, \"${track_group}\"},\n")
endforeach()
set(tracks_dir ${CMAKE_BINARY_DIR}/generated/tracks)
file(CONFIGURE OUTPUT ${tracks_dir}/BackgroundTrackTable.h CONTENT "#pragma once

// Made by cmake/BackgroundTracks.cmake from assets/json/tracks.json; change that file instead.
struct BackgroundTrackRow {
    int id;
    const char* group;
};

inline constexpr BackgroundTrackRow kBackgroundTrackRows[] = {
${track_rows}};
")
add_library(vidora_background_tracks INTERFACE)
target_include_directories(vidora_background_tracks INTERFACE ${tracks_dir})
