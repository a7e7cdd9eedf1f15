# The master server and the other servers the tests talk to run from build/bin.
add_dependencies(${name} tolvu-master-server tolvu-nat-facilitator tolvu-relay-proxy tolvu-connection-tester)
