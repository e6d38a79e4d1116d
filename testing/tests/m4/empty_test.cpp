// A test program without tests: the runner must fail it.
