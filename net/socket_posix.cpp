// socket_posix.cpp -- placeholder while the layer is written.
