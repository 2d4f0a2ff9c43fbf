# The Python module's meshes are made by its own source file, linked here.
velmora_bench(arrays_transfer_bench ArraysTransferBench.cpp ${CMAKE_SOURCE_DIR}/python/ArrayMeshes.cpp
              LIBS velmora_system)
