velmora_bench(transfer_bench TransferBench.cpp LIBS velmora_system)
