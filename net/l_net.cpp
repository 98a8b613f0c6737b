// l_net.cpp -- placeholder while the layer is written.
