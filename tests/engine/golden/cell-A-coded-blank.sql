select count(*) as num_num from sample_info where num_container = 3 and num_sampletype= 5 and (num_state = 2 or num_state = 11) and num_deleted <> 1
