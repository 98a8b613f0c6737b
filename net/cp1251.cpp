// cp1251.cpp -- placeholder while the layer is written.
