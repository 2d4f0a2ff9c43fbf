velmora_bench(padding_bench PaddingBench.cpp LIBS velmora_system)
