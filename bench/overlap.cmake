velmora_bench(overlap_bench OverlapBench.cpp LIBS velmora_system)
