velmora_bench(encode_bench EncodeBench.cpp LIBS velmora_system PkgConfig::STB)
