# Every reference case gives through R the bytes the command line must give:
# console, exit status, whether anything went to standard error, and the two
# files its folder holds after the run.
test_that("every reference case converts as the command line does", {
  cases <- list.dirs(shared_folder("conformance"), recursive = FALSE)
  cases <- cases[file.exists(file.path(cases, "input"))]
  expect_gt(length(cases), 0L)
  for (case in cases) {
    name <- basename(case)
    expected <- file.path(case, "expected")
    before <- list()
    for (file in list.files(file.path(case, "before"))) {
      before[[file]] <- read_bytes(file.path(case, "before", file))
    }
    result <- conversion_of(read_bytes(file.path(case, "input")))

    expect_identical(result$status, as.integer(readLines(file.path(expected, "status"))), label = name)
    expect_identical(shown(console_bytes(result)), shown(read_bytes(file.path(expected, "stdout"))), label = name)
    expect_identical(length(result$diagnostics) > 0L,
                     readLines(file.path(expected, "stderr")) != "empty", label = name)
    folder <- folder_after(result, before)
    for (file in names(folder)) {
      path <- file.path(expected, file)
      expect_identical(folder[[file]], if (file.exists(path)) read_bytes(path), label = paste(name, file))
    }
  }
})
