# The version text of `vantrel --version`: the release number of the project()
# call and the git commit of the sources. The commit is looked up on every
# build, so it stays right without a new configure; the generated file only
# changes (and only causes a rebuild) when the text does.
set(VANTREL_VERSION_SOURCE ${CMAKE_BINARY_DIR}/generated/version.cpp)
add_custom_target(vantrel_version
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DRELEASE=${PROJECT_VERSION}
          -DOUTPUT=${VANTREL_VERSION_SOURCE} -P ${CMAKE_SOURCE_DIR}/cmake/write_version.cmake
  BYPRODUCTS ${VANTREL_VERSION_SOURCE}
  COMMENT "Looking up the version"
  VERBATIM)
target_sources(vantrel_app PRIVATE ${VANTREL_VERSION_SOURCE})
add_dependencies(vantrel_app vantrel_version)
