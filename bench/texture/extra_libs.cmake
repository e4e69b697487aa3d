# The peer calls nvtt directly; the program's own conversion reaches it through its module.
target_link_libraries(bench_texture PRIVATE ${NVTT_LIBRARY})
