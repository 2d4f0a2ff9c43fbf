velmora_bench(bake_bench BakeBench.cpp LIBS velmora_system)
