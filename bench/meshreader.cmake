# The import library's formats read in the mesh reader process, against the same read in-process.
velmora_bench(mesh_reader_bench MeshReaderBench.cpp LIBS velmora_host velmora_mesh_reader_core)
