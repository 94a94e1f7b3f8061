library(testthat)
library(obrantis)

test_check("obrantis")
