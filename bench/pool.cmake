velmora_bench(pool_bench PoolBench.cpp LIBS velmora_system)
