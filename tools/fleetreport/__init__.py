"""The fleet report: Remedex logs from many machines read into one results store,
and the store written out as a CSV file, a page and answers to a few questions."""
