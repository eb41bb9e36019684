# The peer, `openssl enc -aes-256-ctr`, runs as a command in the same binary's run.
