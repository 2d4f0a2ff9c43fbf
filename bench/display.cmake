velmora_bench(display_bench DisplayBench.cpp LIBS velmora_system)
