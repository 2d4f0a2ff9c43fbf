velmora_bench(unwrap_bench UnwrapBench.cpp LIBS velmora_system)
