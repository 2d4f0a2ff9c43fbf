velmora_bench(normalmap_bench NormalMapBench.cpp
  ${CMAKE_SOURCE_DIR}/geometry/Face.cpp
  ${CMAKE_SOURCE_DIR}/geometry/FaceGrid.cpp
  ${CMAKE_SOURCE_DIR}/geometry/NormalMapGenerator.cpp
  LIBS velmora_host)
